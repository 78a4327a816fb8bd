// The store the baseline's display renders into, chosen before the display opens.
#pragma once

// GL_UNSIGNED_BYTE RGBA, the format a plain OSMesa program uses, or the binding's float RGBA.
enum class BaselineStore { bytes, floats };

extern BaselineStore baselineStore;
