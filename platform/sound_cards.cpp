#include <memory>

#include "platform/dma.h"
#include "platform/gus.h"
#include "platform/machine.h"
#include "platform/sound_blaster.h"

namespace platform {

// One Sound Blaster with its DMA controller and one Gravis Ultrasound, answering at every
// port the set-up dialogue offers. Their ports do not overlap: the Sound Blaster uses base + 6
// to base + 0Fh, the Gravis Ultrasound base + 0 and base + 102h to base + 107h.
void install_sound_cards(Machine& machine) {
    auto dma = std::make_unique<Dma8237>(machine);
    auto blaster = std::make_unique<SoundBlaster>(machine, *dma);
    machine.add_device(std::move(dma));
    machine.add_device(std::move(blaster));
    machine.add_device(std::make_unique<Gus>(machine));
}

}  // namespace platform
