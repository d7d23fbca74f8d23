#include "art.h"
namespace art {
Picture draw_rose() { Picture p; p.fill(0); return p; }
}
