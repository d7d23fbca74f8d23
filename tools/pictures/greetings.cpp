#include "art.h"
namespace art {
Picture draw_greetings() { Picture p; p.fill(0); return p; }
}
