// One output of the recorder. The recorder asks every sink which frames it looks at (so that
// nothing is composed, hashed or converted for nobody), hands it every frame and all the sound,
// and at the end of the run finishes it, or abandons it when an output failed.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace host {

class Sink {
public:
    virtual ~Sink() = default;
    // True when the sink reads the pixels and the DAC of frame `number`.
    virtual bool wants_frame(uint64_t /*number*/) const { return false; }
    // True when it reads them as 8-bit RGB (implies wants_frame).
    virtual bool wants_rgb(uint64_t /*number*/) const { return false; }
    // Every frame, in order. Pixels and DAC hold this frame only where wants_frame said so;
    // rgb is null unless wants_rgb did. Throws OutputError.
    virtual void frame(const platform::Frame& /*frame*/, const std::vector<uint8_t>* /*rgb*/) {}
    // Sound in order: count interleaved stereo samples, the first of them stereo frame `first`
    // since power-on at Machine::kAudioRate. Throws OutputError.
    virtual void sound(const int16_t* /*samples*/, size_t /*count*/, uint64_t /*first*/) {}
    // The run is over (interrupted: cut short by a signal); completes the output. Throws
    // OutputError.
    virtual void finish(bool /*interrupted*/) {}
    // Removes what is not complete; the run failed.
    virtual void abandon() {}
};

}  // namespace host
