// The record of a frame drawn in the 8-bit store (mesa_frame_record.cpp, mesa_frame_undo.cpp),
// so that a frame which must leave it is drawn again, exactly, in the float store.
//
// From the colour clear that binds the 8-bit store, every call the binding sees (state, vertex
// data, drawing, GLU's matrix calls) is logged with its arguments (mesa_call_log.h). What the
// log cannot bring back is kept beside it: at the clear the matrices, the current vertex values
// and the materials; before each state call, the value it replaces (an undo log); before the
// first change of a depth or stencil buffer the clear did not clear whole, that buffer. To
// leave, the binding undoes the frame's state back to the clear's, binds the float store,
// clears it as the frame's clear did and makes the logged calls again, choosing the float
// store's stage at each glBegin as the float store's frame would have. A call whose effect the
// record could not undo or make again (a pop below the clear's stack, a change of a texture
// already drawn with, a display list called outside glBegin and glEnd, deleted or defined,
// drawing from arrays or evaluators, a polygon stipple, an evaluator's map) first moves the
// frame to the float store that way. (The library's own display lists could hold the frame,
// but compiling them costs up to twice the frame.)
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

struct MesaContext;

// One value a state call replaced: restored, newest first, when the frame is drawn again.
struct MesaUndo {
    std::uint8_t kind; // MesaUndoKind (mesa_frame_undo.cpp)
    GLenum target;     // the capability, light, coordinate, texture target or clip plane
    GLenum pname;      // the state's name; a group's first name for a group set together
    GLdouble values[8];
};

// The most a frame's log may hold: a frame that would log more (about a million cells of the
// wave program's mesh) and every later frame of its context are drawn in the float store. A
// test seam: the limit in force.
constexpr std::size_t MESA_RECORD_LOG_LIMIT = std::size_t{64} << 20;
extern std::size_t mesaRecordLogLimit;

struct MesaFrameRecord {
    bool active;   // the frame so far is in the log below, the clear's state beside it
    bool outgrown; // a frame's log reached its limit or its memory: frames are no longer recorded
    bool lost;     // a call the log had no memory for, between glBegin and glEnd
    unsigned char* log;
    std::size_t logUsed;
    std::size_t logCapacity;
    MesaUndo* undo;
    std::size_t undoCount;
    std::size_t undoCapacity;
    // At the clear.
    GLbitfield othersCleared; // the depth, stencil and accumulation bits of its mask
    GLint attribDepth;
    GLint matrixMode;
    GLint matrixDepth[3]; // modelview, projection, texture
    GLfloat matrices[3][16];
    GLfloat colour[4];
    GLfloat secondaryColour[4];
    GLfloat normal[4];
    GLfloat texCoord[4];
    GLfloat index;
    GLfloat fogCoord;
    GLboolean edgeFlag;
    GLfloat attributes[3][4];   // generic attributes 1-3: a colour-index context's indexes
    GLfloat materials[2][6][4]; // front and back: ambient, diffuse, specular, emission,
                                // shininess, colour indexes
    // The depth and stencil buffers the clear left, while no call has changed them.
    bool depthPending;
    bool stencilPending;
    bool ancillaryPending; // either
    bool ancillarySaved;
    GLuint* ancillary; // width x height, depth and stencil packed (GL_UNSIGNED_INT_24_8)
    std::size_t ancillaryPixels;
    bool texturesDrawn; // a texture has been drawn with since the clear
    GLint listBase;     // at the last drawing command: glCallLists between glBegin and glEnd,
                        // where the library answers no query, names its lists from it
};

// At a colour clear that would bind the 8-bit store: whether the frame can be recorded (the
// attribute stacks have room, the memory for the buffers is there). The mask is the clear's.
bool mesaRecordPossible(MesaContext* ctx, GLbitfield mask);
// Once the 8-bit store is bound and reset: starts the frame's record.
void mesaRecordStart(MesaContext* ctx, GLbitfield mask);
// At the frame's end (the next colour clear, a new size): closes the record and forgets it.
void mesaRecordEnd(MesaContext* ctx);
// Before a drawing command: notes textures in use and the list base, and keeps the depth and
// stencil buffers before their first change.
void mesaRecordBeforeDrawing(MesaContext* ctx);
// Before a vertex call the log does not keep (vertex data from arrays or evaluators, secondary
// colour, fog coordinate, other texture units): the frame can no longer be drawn again whole.
void mesaBeforeUnloggedVertexCall();
// After glEnd: a frame whose log outgrew its limit between glBegin and glEnd leaves now.
void mesaRecordAfterEnd(MesaContext* ctx);
// Before a colour-less clear of depth or stencil.
void mesaRecordBeforeClear(MesaContext* ctx);
// Draws the recorded frame again in the float store, the state and the lists' effects as they
// were; the record ends. False when OSMesa refused the float store.
bool mesaReplayInFloatStore(MesaContext* ctx);
// Frees the record's memory (the context is being destroyed).
void mesaRecordFree(MesaContext* ctx);

// The undo log (mesa_frame_undo.cpp): each notes, in a recorded frame of the current context,
// the value the next call replaces.
void mesaLogEnable(GLenum capability);
void mesaLogState(GLenum pname); // a value queried by name, or a group set together
void mesaLogLight(GLenum light, GLenum pname);
void mesaLogTexGen(GLenum coord, GLenum pname);
void mesaLogTexEnv(GLenum target, GLenum pname);
void mesaLogBinding(GLenum target);
void mesaLogClipPlane(GLenum plane);
// Restores the logged values, newest first (the modelview matrix is the identity meanwhile, for
// the values kept in eye coordinates).
void mesaUndoLog(MesaContext* ctx);

// Calls the record cannot undo: the frame first moves to the float store.
void mesaBeforePopMatrix();
void mesaBeforePopAttrib();
void mesaBeforeTextureChange();
void mesaBeforeListCall();
void mesaBeforeArrayDrawing();
void mesaBeforeUnrecordable();
