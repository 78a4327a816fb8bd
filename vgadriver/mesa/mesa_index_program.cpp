// The vertex program of a colour-index context: OpenGL 1.1's colour-index lighting over the
// library's built-in light, material-shininess and matrix state. The switches GLSL cannot see
// (lighting, the lights and their kinds, the normal rule, local viewer, two-sided lighting) are
// read from the library after each call that can change them; each combination has a variant
// of its own, with the lights unrolled and the switches as constants, compiled at first use.
#include "vgadriver/mesa/mesa_index.h"

#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_records.h"

#include "pc/pc.h"

#include <cstdio>
#include <cstring>
#include <string>

bool (*mesaIndexRefuses)(std::uint32_t key) = nullptr;

namespace {

// Lit: for each enabled light, its diffuse and specular colours weighted to one value each;
//   d = sum att spot dl (n . L),  s = sum att spot sl f (n . h)^shininess,  s' = min(s, 1),
//   c = am + d (1 - s') (dm - am) + s' (sm - am),  index = min(c, sm), with no lower bound.
// Attenuation and spot apply to positional lights only, as in the library's own lighting. With
// two-sided lighting the back colour uses the back material and the negated normal, and the
// library picks it for back faces (GL_VERTEX_PROGRAM_TWO_SIDE); one-sided, every face takes
// the front colour. Unlit: the current index.
const char* const MESA_INDEX_VERTEX_HEAD = R"(#version 120
attribute vec3 frontIndexes;
attribute vec3 backIndexes;
attribute float currentIndex;

float power(float x, float e) {
    return x > 0.0 ? pow(x, e) : (e == 0.0 ? 1.0 : 0.0);
}

float litIndex(vec3 indexes, float d, float s) {
    float specular = min(s, 1.0);
    float c = indexes.x + d * (1.0 - specular) * (indexes.y - indexes.x) +
              specular * (indexes.z - indexes.x);
    return min(c, indexes.z);
}

void main() {
    vec4 eyePosition = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = ftransform();
    gl_ClipVertex = eyePosition;
)";

const char* const MESA_INDEX_UNLIT = R"(    gl_FrontColor = vec4(currentIndex, 0.0, 0.0, 1.0);
}
)";

// Light L's share of d and s, for the front (and the back) face, in a block that sets L.
const char* const MESA_INDEX_DIRECTIONAL =
    R"(        vec3 toLight = normalize(gl_LightSource[L].position.xyz);
        float factor = 1.0;
)";
const char* const MESA_INDEX_POSITIONAL = R"(        vec4 position = gl_LightSource[L].position;
        vec3 fromVertex = position.xyz / position.w - eye;
        float distance = length(fromVertex);
        vec3 toLight = fromVertex / distance;
        float factor = 1.0 / (gl_LightSource[L].constantAttenuation +
                              gl_LightSource[L].linearAttenuation * distance +
                              gl_LightSource[L].quadraticAttenuation * distance * distance);
)";
const char* const MESA_INDEX_SPOT =
    R"(        float spot = dot(-toLight, normalize(gl_LightSource[L].spotDirection));
        factor *= spot >= gl_LightSource[L].spotCosCutoff
                      ? power(spot, gl_LightSource[L].spotExponent) : 0.0;
)";
const char* const MESA_INDEX_TERMS = R"(        vec3 halfway = normalize(toLight + viewer);
        float diffuseLight = factor * dot(gl_LightSource[L].diffuse.rgb, weights);
        float specularLight = factor * dot(gl_LightSource[L].specular.rgb, weights);
        float lambert = dot(n, toLight);
        float nh = dot(n, halfway);
        dFront += diffuseLight * max(lambert, 0.0);
        sFront += lambert > 0.0
                      ? specularLight * power(max(nh, 0.0), gl_FrontMaterial.shininess) : 0.0;
)";
const char* const MESA_INDEX_BACK_TERMS = R"(        dBack += diffuseLight * max(-lambert, 0.0);
        sBack += lambert < 0.0
                     ? specularLight * power(max(-nh, 0.0), gl_BackMaterial.shininess) : 0.0;
)";

std::uint32_t mesaLightBits(std::uint32_t key, int light) {
    return (key >> (MESA_KEY_LIGHT_SHIFT + 3 * light)) & 7u;
}

std::string mesaVertexSource(std::uint32_t key) {
    std::string source = MESA_INDEX_VERTEX_HEAD;
    if ((key & MESA_KEY_LIT) == 0) {
        return source + MESA_INDEX_UNLIT;
    }
    const bool twoSide = (key & MESA_KEY_TWO_SIDE) != 0;
    source += "    vec3 n = gl_NormalMatrix * gl_Normal;\n";
    if ((key & MESA_KEY_NORMALIZE) != 0) {
        source += "    n = normalize(n);\n";
    } else if ((key & MESA_KEY_RESCALE) != 0) {
        source += "    n *= gl_NormalScale;\n";
    }
    source += "    vec3 eye = eyePosition.xyz / eyePosition.w;\n";
    source += (key & MESA_KEY_LOCAL_VIEWER) != 0 ? "    vec3 viewer = normalize(-eye);\n"
                                                 : "    const vec3 viewer = vec3(0.0, 0.0, 1.0);\n";
    source += "    const vec3 weights = vec3(0.30, 0.59, 0.11);\n"
              "    float dFront = 0.0;\n"
              "    float sFront = 0.0;\n";
    if (twoSide) {
        source += "    float dBack = 0.0;\n"
                  "    float sBack = 0.0;\n";
    }
    for (int light = 0; light < MESA_INDEX_LIGHTS; ++light) {
        const std::uint32_t bits = mesaLightBits(key, light);
        if ((bits & MESA_KEY_LIGHT_ON) == 0) {
            continue;
        }
        source += "    {\n        const int L = " + std::to_string(light) + ";\n";
        if ((bits & MESA_KEY_POSITIONAL) == 0) {
            source += MESA_INDEX_DIRECTIONAL;
        } else {
            source += MESA_INDEX_POSITIONAL;
            if ((bits & MESA_KEY_SPOT) != 0) {
                source += MESA_INDEX_SPOT;
            }
        }
        source += MESA_INDEX_TERMS;
        if (twoSide) {
            source += MESA_INDEX_BACK_TERMS;
        }
        source += "    }\n";
    }
    source += "    gl_FrontColor = vec4(litIndex(frontIndexes, dFront, sFront), 0.0, 0.0, 1.0);\n";
    if (twoSide) {
        source += "    gl_BackColor = vec4(litIndex(backIndexes, dBack, sBack), 0.0, 0.0, 1.0);\n";
    }
    return source + "}\n";
}

// The index goes to the red channel; alpha 1 marks the pixel drawn. Texturing, which has no
// meaning in colour-index rendering, is left out, so it changes no pixel.
const char* const MESA_INDEX_FRAGMENT_SHADER = R"(#version 120
void main() {
    gl_FragColor = vec4(gl_Color.r, 0.0, 0.0, 1.0);
}
)";

// Into the 8-bit store: the index rounded to the nearest integer and masked to the index bits
// (at most 8) as k/255 in the red channel, as mesaIndexValue does it.
std::string mesaIndexByteFragmentSource(int indexBits) {
    char size[32];
    std::snprintf(size, sizeof size, "%d.0", 1 << indexBits);
    // Rounded half up from the exact fraction (adding 0.5 in single precision could round);
    // a value not finite gives 0; the modulo of an integer-valued float is exact.
    return std::string(R"(#version 330 compatibility
void main() {
    float x = gl_Color.r;
    float r = 0.0;
    if ((floatBitsToUint(x) & 0x7f800000u) != 0x7f800000u) {
        r = floor(x);
        if (x - r >= 0.5) {
            r += 1.0;
        }
        r = mod(r, )") +
           size + R"();
    }
    gl_FragColor = vec4(r / 255.0, 0.0, 0.0, 1.0);
}
)";
}

// Drawn instead of a variant the library refused: every fragment is discarded, so a primitive
// with lighting switches the library cannot render leaves no wrong indices behind.
const char* const MESA_INDEX_NOTHING_VERTEX = R"(#version 120
void main() {
    gl_Position = ftransform();
}
)";
const char* const MESA_INDEX_NOTHING_FRAGMENT = R"(#version 120
void main() {
    discard;
}
)";

// What the test seam puts in place of a refused variant's vertex program.
const char* const MESA_INDEX_UNCOMPILABLE = "#version 120\nvoid main() { not a program }\n";

// The first line of a shader's or program's log, for the message.
void mesaPrintLog(const char* what, const char* log) {
    const std::size_t length = std::strcspn(log, "\n");
    pcPrintf("Colour-index rendering unavailable: the %s failed: %.*s\n", what,
             static_cast<int>(length), log);
}

// The variant for a key, linked, or 0 after a message.
GLuint mesaBuildVariant(const MesaContext* ctx, std::uint32_t key) {
    const bool refuse = mesaIndexRefuses != nullptr && mesaIndexRefuses(key);
    const std::string vertex = refuse ? MESA_INDEX_UNCOMPILABLE : mesaVertexSource(key);
    const std::string fragment = (key & MESA_KEY_BYTE_STORE) != 0
                                     ? mesaIndexByteFragmentSource(ctx->visual.indexBits)
                                     : MESA_INDEX_FRAGMENT_SHADER;
    return mesaBuildProgram(vertex.c_str(), fragment.c_str(), mesaPrintLog);
}

// The variant for a key from the context's programs, built at its first use; 0 when the library
// refuses it, which is kept too, so that the refusal is reported once.
GLuint mesaVariant(MesaContext* ctx, std::uint32_t key) {
    return mesaProgramFor(ctx, ctx->index.variants, key, ctx->index.inUse, mesaBuildVariant);
}

// Puts the variant for a key in use, with the library choosing the back colour for back faces
// exactly when the variant computes one; for a refused variant the program that draws nothing.
void mesaUseVariant(MesaContext* ctx, std::uint32_t key) {
    MesaIndexProgram& index = ctx->index;
    index.key = key;
    const GLuint variant = mesaVariant(ctx, key);
    const GLuint program = variant != 0 ? variant : index.nothing;
    if (program == 0) {
        return;
    }
    if (program != index.inUse) {
        __real_glUseProgram(program);
        index.inUse = program;
    }
    if ((key & MESA_KEY_TWO_SIDE) != 0) {
        __real_glEnable(GL_VERTEX_PROGRAM_TWO_SIDE);
    } else {
        __real_glDisable(GL_VERTEX_PROGRAM_TWO_SIDE);
    }
}

// The library's lighting switches as a variant's key.
std::uint32_t mesaLightingKey() {
    if (!mesaOn(GL_LIGHTING)) {
        return 0;
    }
    std::uint32_t key = MESA_KEY_LIT;
    if (mesaOn(GL_NORMALIZE)) {
        key |= MESA_KEY_NORMALIZE;
    } else if (mesaOn(GL_RESCALE_NORMAL)) {
        key |= MESA_KEY_RESCALE;
    }
    if (mesaInteger(GL_LIGHT_MODEL_LOCAL_VIEWER) != 0) {
        key |= MESA_KEY_LOCAL_VIEWER;
    }
    if (mesaInteger(GL_LIGHT_MODEL_TWO_SIDE) != 0) {
        key |= MESA_KEY_TWO_SIDE;
    }
    for (int i = 0; i < MESA_INDEX_LIGHTS; ++i) {
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        if (!mesaOn(light)) {
            continue;
        }
        std::uint32_t bits = MESA_KEY_LIGHT_ON;
        GLfloat position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glGetLightfv(light, GL_POSITION, position);
        if (position[3] != 0.0f) {
            bits |= MESA_KEY_POSITIONAL;
            GLfloat cutoff = 180.0f;
            glGetLightfv(light, GL_SPOT_CUTOFF, &cutoff);
            if (cutoff != 180.0f) {
                bits |= MESA_KEY_SPOT;
            }
        }
        key |= bits << (MESA_KEY_LIGHT_SHIFT + 3 * i);
    }
    return key;
}

} // namespace

bool mesaIndexMakeCurrent(MesaContext* ctx) {
    // Indices are not colours: neither the vertex's nor the fragment's may clamp to 0..1.
    glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    MesaIndexProgram& index = ctx->index;
    if (index.inUse != 0) {
        __real_glUseProgram(index.inUse);
        return true;
    }
    // The first time: the unlit variant, which also shows that the library takes the program,
    // and the program that draws in place of a refused variant.
    if (mesaVariant(ctx, 0) == 0) {
        return false;
    }
    if (index.nothing == 0) {
        index.nothing =
            mesaBuildProgram(MESA_INDEX_NOTHING_VERTEX, MESA_INDEX_NOTHING_FRAGMENT, mesaPrintLog);
        if (index.nothing == 0) {
            return false;
        }
    }
    mesaUseVariant(ctx, 0);
    // OpenGL's initial material indexes (0, 1, 1) and current index 1.
    glVertexAttrib3f(MESA_FRONT_INDEXES, 0.0f, 1.0f, 1.0f);
    glVertexAttrib3f(MESA_BACK_INDEXES, 0.0f, 1.0f, 1.0f);
    glVertexAttrib1f(MESA_CURRENT_INDEX, 1.0f);
    return true;
}

void mesaIndexChooseVariant(MesaContext* ctx) {
    const bool bytes = ctx->frameBuffer != nullptr && ctx->frameBuffer->bytesBound;
    const std::uint32_t key = mesaLightingKey() | (bytes ? MESA_KEY_BYTE_STORE : 0u);
    if (key != ctx->index.key) {
        mesaUseVariant(ctx, key);
    }
}
