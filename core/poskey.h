// poskey.h: a vertex position as a hash key, for the routines that find vertices at exactly the
// same place (welding, shared-vertex maps, smoothing).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct PosKey
{
    float x, y, z;
    bool operator==(const PosKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PosHash
{
    size_t operator()(const PosKey& k) const
    {
        // Equal floats must hash alike: -0 and +0 compare equal, so both hash as +0.
        auto bits = [](float v)
        {
            if (v == 0.0f) v = 0.0f;
            uint32_t b;
            std::memcpy(&b, &v, sizeof b);
            return (size_t)b;
        };
        return bits(k.x) * 73856093u ^ bits(k.y) * 19349663u ^ bits(k.z) * 83492791u;
    }
};
