// Drawing helpers for the binding's tests that run through the real driver.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

// Projection for drawing at pixel coordinates of the 320 x 200 buffer.
inline void usePixelCoordinates() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 320, 0, 200, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A small rippled, lit, depth-tested checkerboard in perspective, drawn as the animation draws
// its surface: one smooth-shaded quad strip per column with colours and normals per vertex.
inline void drawLitScene() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 320.0 / 200.0, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -2.0f);
    glRotatef(-50.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(20.0f, 0.0f, 0.0f, 1.0f);

    const GLfloat direction[4] = {0.3f, 0.4f, 1.0f, 0.0f};
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    constexpr int cells = 10;
    const auto height = [](float x, float y) { return 0.1f * std::sin(6.0f * (x * x + y * y)); };
    for (int i = 0; i < cells; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= cells; ++j) {
            const bool red = ((i + j) / 2) % 2 == 0;
            glColor3f(red ? 1.0f : 0.2f, red ? 0.2f : 1.0f, 0.2f);
            for (int side = 0; side < 2; ++side) {
                const float x = -1.0f + 2.0f * static_cast<float>(i + side) / cells;
                const float y = -1.0f + 2.0f * static_cast<float>(j) / cells;
                const float dx = height(x + 0.01f, y) - height(x - 0.01f, y);
                const float dy = height(x, y + 0.01f) - height(x, y - 0.01f);
                glNormal3f(-dx * 50.0f, -dy * 50.0f, 1.0f);
                glVertex3f(x, y, height(x, y));
            }
        }
        glEnd();
    }
    glFlush();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}
