// The vertex program of a colour-index context: OpenGL 1.1's colour-index lighting over the
// library's built-in light, material-shininess and matrix state, and the switches it cannot see
// from GLSL, read from the library at each glBegin.
#include "mesa_index.h"
#include "mesa_records.h"

#include "pc.h"

#include <cstring>

namespace {

// Lit: for each enabled light, its diffuse and specular colours weighted to one value each;
//   d = sum att spot dl (n . L),  s = sum att spot sl f (n . h)^shininess,  s' = min(s, 1),
//   c = am + d (1 - s') (dm - am) + s' (sm - am),  index = min(c, sm), with no lower bound.
// Attenuation and spot apply to positional lights only, as in the library's own lighting. The
// back colour uses the back material and the negated normal; the library picks it for back
// faces when GL_VERTEX_PROGRAM_TWO_SIDE is on. Unlit: the current index.
const char* const MESA_INDEX_VERTEX_SHADER = R"(#version 120
attribute vec3 frontIndexes;
attribute vec3 backIndexes;
attribute float currentIndex;
uniform bool lighting;
uniform bool lightOn[8];
uniform int normalRule;
uniform bool localViewer;

float power(float x, float e) {
    return x > 0.0 ? pow(x, e) : (e == 0.0 ? 1.0 : 0.0);
}

float litIndex(vec3 n, vec3 eye, vec3 indexes, float shininess) {
    const vec3 weights = vec3(0.30, 0.59, 0.11);
    float d = 0.0;
    float s = 0.0;
    for (int i = 0; i < 8; i++) {
        if (!lightOn[i]) {
            continue;
        }
        vec4 position = gl_LightSource[i].position;
        vec3 toLight;
        float factor = 1.0;
        if (position.w != 0.0) {
            vec3 fromVertex = position.xyz / position.w - eye;
            float distance = length(fromVertex);
            toLight = fromVertex / distance;
            factor = 1.0 / (gl_LightSource[i].constantAttenuation +
                            gl_LightSource[i].linearAttenuation * distance +
                            gl_LightSource[i].quadraticAttenuation * distance * distance);
            if (gl_LightSource[i].spotCutoff != 180.0) {
                float spot = dot(-toLight, normalize(gl_LightSource[i].spotDirection));
                factor *= spot >= gl_LightSource[i].spotCosCutoff
                              ? power(spot, gl_LightSource[i].spotExponent) : 0.0;
            }
        } else {
            toLight = normalize(position.xyz);
        }
        vec3 halfway = normalize(toLight + (localViewer ? normalize(-eye) : vec3(0.0, 0.0, 1.0)));
        float diffuse = max(dot(n, toLight), 0.0);
        d += factor * dot(gl_LightSource[i].diffuse.rgb, weights) * diffuse;
        if (diffuse != 0.0) {
            s += factor * dot(gl_LightSource[i].specular.rgb, weights) *
                 power(max(dot(n, halfway), 0.0), shininess);
        }
    }
    float specular = min(s, 1.0);
    float c = indexes.x + d * (1.0 - specular) * (indexes.y - indexes.x) +
              specular * (indexes.z - indexes.x);
    return min(c, indexes.z);
}

void main() {
    vec4 eyePosition = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = ftransform();
    gl_ClipVertex = eyePosition;
    if (!lighting) {
        gl_FrontColor = vec4(currentIndex, 0.0, 0.0, 1.0);
        gl_BackColor = gl_FrontColor;
        return;
    }
    vec3 n = gl_NormalMatrix * gl_Normal;
    if (normalRule == 1) {
        n = normalize(n);
    } else if (normalRule == 2) {
        n *= gl_NormalScale;
    }
    vec3 eye = eyePosition.xyz / eyePosition.w;
    gl_FrontColor = vec4(litIndex(n, eye, frontIndexes, gl_FrontMaterial.shininess), 0.0, 0.0, 1.0);
    gl_BackColor = vec4(litIndex(-n, eye, backIndexes, gl_BackMaterial.shininess), 0.0, 0.0, 1.0);
}
)";

// The index goes to the red channel; alpha 1 marks the pixel drawn. Texturing, which has no
// meaning in colour-index rendering, is left out, so it changes no pixel.
const char* const MESA_INDEX_FRAGMENT_SHADER = R"(#version 120
void main() {
    gl_FragColor = vec4(gl_Color.r, 0.0, 0.0, 1.0);
}
)";

// The first line of a shader's or program's log, for the message.
void mesaPrintLog(const char* what, const char* log) {
    const std::size_t length = std::strcspn(log, "\n");
    pcPrintf("Colour-index rendering unavailable: the %s failed: %.*s\n", what,
             static_cast<int>(length), log);
}

GLuint mesaCompile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[256] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        mesaPrintLog(kind == GL_VERTEX_SHADER ? "vertex program" : "fragment program", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool mesaBuildProgram(MesaIndexProgram& index) {
    const GLuint vertex = mesaCompile(GL_VERTEX_SHADER, MESA_INDEX_VERTEX_SHADER);
    const GLuint fragment =
        vertex != 0 ? mesaCompile(GL_FRAGMENT_SHADER, MESA_INDEX_FRAGMENT_SHADER) : 0;
    if (fragment == 0) {
        glDeleteShader(vertex);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, MESA_FRONT_INDEXES, "frontIndexes");
    glBindAttribLocation(program, MESA_BACK_INDEXES, "backIndexes");
    glBindAttribLocation(program, MESA_CURRENT_INDEX, "currentIndex");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[256] = "";
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        mesaPrintLog("program link", log);
        glDeleteProgram(program);
        return false;
    }
    index.program = program;
    index.lighting = glGetUniformLocation(program, "lighting");
    index.lightOn = glGetUniformLocation(program, "lightOn");
    index.normalRule = glGetUniformLocation(program, "normalRule");
    index.localViewer = glGetUniformLocation(program, "localViewer");
    glUseProgram(program);
    // OpenGL's initial material indexes (0, 1, 1) and current index 1.
    glVertexAttrib3f(MESA_FRONT_INDEXES, 0.0f, 1.0f, 1.0f);
    glVertexAttrib3f(MESA_BACK_INDEXES, 0.0f, 1.0f, 1.0f);
    glVertexAttrib1f(MESA_CURRENT_INDEX, 1.0f);
    // The uniforms start at zero; -1 in the record makes the first glBegin set every one.
    std::memset(&index.set, 0xff, sizeof index.set);
    return true;
}

bool mesaEnabled(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

GLint mesaInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace

bool mesaIndexMakeCurrent(MesaContext* ctx) {
    // Indices are not colours: neither the vertex's nor the fragment's may clamp to 0..1.
    glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    if (ctx->index.program == 0) {
        return mesaBuildProgram(ctx->index);
    }
    glUseProgram(ctx->index.program);
    return true;
}

void mesaIndexBegin(MesaContext* ctx) {
    MesaIndexProgram& index = ctx->index;
    MesaIndexSwitches now{};
    now.lighting = mesaEnabled(GL_LIGHTING);
    if (now.lighting) {
        for (int i = 0; i < MESA_INDEX_LIGHTS; ++i) {
            now.lightOn[i] = mesaEnabled(GL_LIGHT0 + i);
        }
        now.normalRule = mesaEnabled(GL_NORMALIZE) ? 1 : (mesaEnabled(GL_RESCALE_NORMAL) ? 2 : 0);
        now.localViewer = mesaInteger(GL_LIGHT_MODEL_LOCAL_VIEWER) != 0;
        now.twoSide = mesaInteger(GL_LIGHT_MODEL_TWO_SIDE) != 0;
    } else {
        // Unlit, the rest is not looked at: keep what the program has.
        std::memcpy(now.lightOn, index.set.lightOn, sizeof now.lightOn);
        now.normalRule = index.set.normalRule;
        now.localViewer = index.set.localViewer;
    }
    // Setting a uniform makes the library revalidate: only the changed ones are set.
    if (now.lighting != index.set.lighting) {
        glUniform1i(index.lighting, now.lighting);
    }
    if (std::memcmp(now.lightOn, index.set.lightOn, sizeof now.lightOn) != 0) {
        glUniform1iv(index.lightOn, MESA_INDEX_LIGHTS, now.lightOn);
    }
    if (now.normalRule != index.set.normalRule) {
        glUniform1i(index.normalRule, now.normalRule);
    }
    if (now.localViewer != index.set.localViewer) {
        glUniform1i(index.localViewer, now.localViewer);
    }
    if (now.twoSide != index.set.twoSide) {
        if (now.twoSide) {
            glEnable(GL_VERTEX_PROGRAM_TWO_SIDE);
        } else {
            glDisable(GL_VERTEX_PROGRAM_TWO_SIDE);
        }
    }
    index.set = now;
}
