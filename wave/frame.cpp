// Frame drawing: one quad strip per grid column from the precomputed mesh, and the animation
// step.
#include "toolkit/wk.h"
#include "wave/wave.h"

#include <GL/gl.h>

#include <cstddef>

namespace {

// A vertex of the current frame; with smooth lit shading its own normal goes first.
void sendVertex(const MeshVertex* frameVertices, std::int32_t i, std::int32_t j) {
    const MeshVertex& v = frameVertices[static_cast<std::ptrdiff_t>(j) * (waveMesh.cellsX + 1) + i];
    if (waveSettings.smoothShading && waveSettings.lightingOn) {
        glNormal3fv(v.normal);
    }
    glVertex3fv(v.position);
}

void setCellColor(const MeshFacet& f) {
    if (waveSettings.useRgb) {
        glColor3fv(f.color);
    } else if (waveSettings.lightingOn) {
        // Ambient, diffuse and specular index of the cell's ramp.
        glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, f.color);
    } else {
        glIndexf(f.color[1]);
    }
}

} // namespace

void drawFrame() {
    // Clearing the colour buffer also presents the previous frame: the link sends this call to
    // the driver's binding (__wrap_glClear in vgadriver/mesa/mesa_gl_frame.cpp; the --wrap list is
    // in vgadriver/mesa/CMakeLists.txt).
    glClear(waveSettings.clearBits);
    const bool advancing = waveSettings.stepRequested != 0 || waveSettings.paused == 0;
    if (advancing) {
        waveSettings.currentFrame += 1;
    }
    if (waveSettings.currentFrame >= waveMesh.frameCount) {
        waveSettings.currentFrame = 0;
    }
    if (advancing && waveSettings.autoRotate) {
        glRotatef(5.0f, 0.0f, 0.0f, 1.0f);
    }
    waveSettings.stepRequested = 0;

    const MeshVertex* frameVertices =
        waveMesh.vertices +
        static_cast<std::ptrdiff_t>(waveSettings.currentFrame) * waveMesh.verticesPerFrame;
    const MeshFacet* frameFacets =
        waveMesh.facets +
        static_cast<std::ptrdiff_t>(waveSettings.currentFrame) * waveMesh.facetsPerFrame;
    for (std::int32_t i = 0; i < waveMesh.cellsX; i++) {
        glBegin(GL_QUAD_STRIP);
        const MeshFacet* previous = nullptr;
        for (std::int32_t j = 0; j < waveMesh.cellsY; j++) {
            const MeshFacet& f = frameFacets[static_cast<std::ptrdiff_t>(j) * waveMesh.cellsX + i];
            if (!waveSettings.smoothShading && waveSettings.lightingOn) {
                glNormal3fv(f.normal);
            }
            setCellColor(f);
            if (previous == nullptr) {
                sendVertex(frameVertices, i, j);
                sendVertex(frameVertices, i + 1, j);
            } else if (waveSettings.smoothShading && f.color[0] != previous->color[0]) {
                // A new checker colour: start a new strip so colours are not blended across
                // the border.
                glEnd();
                glBegin(GL_QUAD_STRIP);
                sendVertex(frameVertices, i, j);
                sendVertex(frameVertices, i + 1, j);
            }
            sendVertex(frameVertices, i, j + 1);
            sendVertex(frameVertices, i + 1, j + 1);
            previous = &f;
        }
        glEnd();
    }
    glFlush();
    if (waveSettings.useDoubleBuffer) {
        wkPresent();
    }
}

void onResize(std::int32_t width, std::int32_t height) {
    glViewport(0, 0, width, height);
}
