// A colour-index context's picture to the driver's index writers (mesa_index_feed.cpp).
#pragma once

#include <cstdint>

struct MesaContext;
struct MesaFeed;

// At a colour clear of a colour-index context: every row's drawn pixels to putIndexSpan.
void mesaIndexFeed(MesaContext* ctx, const MesaFeed& feed);
// An index as the library holds it (a float) as it is stored into a colour-index buffer:
// rounded to the nearest integer, masked to the index bits. Not finite gives 0.
std::uint32_t mesaIndexValue(float index, int indexBits);
