// The packed random-access buffer as the register holds and probes it; the
// buffers themselves (reading and packing) implement this interface.
#pragma once

#include <cstdint>

namespace RandomAccessLZWBuffer {

class CRandomAccessPackedBufferBase {
public:
    virtual ~CRandomAccessPackedBufferBase() = default;
    virtual uint16_t GetElement(uint64_t index, bool bWholeBlock) = 0;
    // False when memory ran out.
    virtual bool Update(uint64_t index, uint16_t value) = 0;
    virtual uint64_t GetMemoryUsage() = 0;
    virtual uint32_t GetElementSize() = 0;
};

} // namespace RandomAccessLZWBuffer
