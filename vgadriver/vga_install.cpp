// Fills the library context's device-operation table with the driver's operations.
#include "vgadriver/mesa/driver_ops.h"
#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"

void vgaInstallOperations(MesaContext* ctx) {
    DriverOps* ops = mesaDriverOps(ctx);
    ops->setClearIndex = vgaSetClearIndex;
    ops->setClearColor = vgaSetClearColor;
    ops->clearBuffer = vgaClearBuffer;
    ops->setDrawIndex = vgaSetDrawIndex;
    ops->setDrawColor = vgaSetDrawColor;
    ops->selectBuffer = vgaSelectBuffer;
    ops->queryBufferSize = vgaQueryBufferSize;
    // The library's own rasterisers feed the span and pixel writers.
    ops->pointRasterizer = nullptr;
    ops->lineRasterizer = nullptr;
    ops->triangleRasterizer = nullptr;
    ops->putRgbSpan = vgaPutRgbSpan;
    ops->putFlatRgbSpan = vgaPutFlatRgbSpan;
    ops->putRgbPixels = vgaPutRgbPixels;
    ops->putFlatRgbPixels = vgaPutFlatRgbPixels;
    ops->putIndexSpan = vgaPutIndexSpan;
    ops->putFlatIndexSpan = vgaPutFlatIndexSpan;
    ops->putIndexPixels = vgaPutIndexPixels;
    ops->putFlatIndexPixels = vgaPutFlatIndexPixels;
    ops->getIndexSpan = vgaGetIndexSpan;
    ops->getRgbSpan = vgaGetRgbSpan;
    ops->getIndexPixels = vgaGetIndexPixels;
    ops->getRgbPixels = vgaGetRgbPixels;
    // Every later state update runs this again and rewrites the same values.
    ops->stateChanged = vgaInstallOperations;
}
