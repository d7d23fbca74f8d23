#include "art.h"
namespace art {
Picture draw_initial() { Picture p; p.fill(0); return p; }
}
