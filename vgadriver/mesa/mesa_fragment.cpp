// The 8-bit store's fragment programs (mesa_fragment.h), written after the library's own
// fixed-function fragment stage: OpenGL 1.1's texture environments as the library restates
// them as combiner settings (an alpha texture leaves the colour alone; decal of a luminance or
// intensity texture keeps the fragment's colour), the texture sampled with its coordinates
// projected by q, and fog as the library computes it (a linear factor in one multiply-add from
// its precomputed parameters, exp and exp2 through exp2), each with the same operations in the
// same order, so that the colour before the floor is the float store's own, bit for bit.
#include "vgadriver/mesa/mesa_fragment.h"

#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_programs.h"
#include "vgadriver/mesa/mesa_records.h"

#include <string>

namespace {

// The base formats and environment modes in the order the key packs them (mesa_fragment.h).
enum {
    MESA_FORMAT_ALPHA,
    MESA_FORMAT_LUMINANCE,
    MESA_FORMAT_LUMINANCE_ALPHA,
    MESA_FORMAT_INTENSITY,
    MESA_FORMAT_RGB,
    MESA_FORMAT_RGBA
};
constexpr GLenum MESA_ENV_MODES[] = {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND};
enum { MESA_ENV_REPLACE, MESA_ENV_MODULATE, MESA_ENV_DECAL, MESA_ENV_BLEND };
constexpr GLenum MESA_FOG_MODES[] = {GL_LINEAR, GL_EXP, GL_EXP2};

template <std::size_t N> int mesaIndexOf(const GLenum (&values)[N], GLenum value) {
    for (std::size_t k = 0; k < N; ++k) {
        if (values[k] == value) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// The base format of the bound texture's level 0 from its component sizes; -1 for a depth or
// other format.
int mesaBaseFormat(GLenum target) {
    const auto size = [target](GLenum name) {
        GLint value = 0;
        glGetTexLevelParameteriv(target, 0, name, &value);
        return value;
    };
    if (size(GL_TEXTURE_DEPTH_SIZE) > 0 || size(GL_TEXTURE_STENCIL_SIZE) > 0) {
        return -1;
    }
    const bool alpha = size(GL_TEXTURE_ALPHA_SIZE) > 0;
    if (size(GL_TEXTURE_INTENSITY_SIZE) > 0) {
        return MESA_FORMAT_INTENSITY;
    }
    if (size(GL_TEXTURE_LUMINANCE_SIZE) > 0) {
        return alpha ? MESA_FORMAT_LUMINANCE_ALPHA : MESA_FORMAT_LUMINANCE;
    }
    if (size(GL_TEXTURE_RED_SIZE) > 0) {
        // Red and red-green formats are not OpenGL 1.1's: the blue size tells them apart.
        if (size(GL_TEXTURE_BLUE_SIZE) == 0) {
            return -1;
        }
        return alpha ? MESA_FORMAT_RGBA : MESA_FORMAT_RGB;
    }
    return alpha ? MESA_FORMAT_ALPHA : -1;
}

// Unit 0's texture part of the key: 0 for no texturing, -1 when it is not reproduced.
int mesaTextureKey() {
    if (mesaOn(GL_TEXTURE_3D) || mesaOn(GL_TEXTURE_CUBE_MAP) || mesaOn(GL_TEXTURE_RECTANGLE)) {
        return -1;
    }
    const bool two = mesaOn(GL_TEXTURE_2D);
    if (!two && !mesaOn(GL_TEXTURE_1D)) {
        return 0;
    }
    const GLenum target = two ? GL_TEXTURE_2D : GL_TEXTURE_1D;
    GLint width = 0;
    GLint height = 1;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
    if (two) {
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
    }
    if (width == 0 || height == 0) {
        return 0; // no image: the texture is incomplete and the unit draws as if disabled
    }
    GLint minFilter = 0;
    GLint baseLevel = 0;
    GLint compare = GL_NONE;
    glGetTexParameteriv(target, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(target, GL_TEXTURE_BASE_LEVEL, &baseLevel);
    glGetTexParameteriv(target, GL_TEXTURE_COMPARE_MODE, &compare);
    if ((minFilter != GL_NEAREST && minFilter != GL_LINEAR) || baseLevel != 0 ||
        compare != GL_NONE) {
        return -1;
    }
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    const int format = mesaBaseFormat(target);
    const int env = mesaIndexOf(MESA_ENV_MODES, static_cast<GLenum>(mode));
    if (format < 0 || env < 0) {
        return -1;
    }
    return (two ? 2 : 1) | format << 2 | env << 5;
}

bool mesaFragmentStageIsFixed(const MesaContext* ctx) {
    if (!mesaFragmentOperationsPlain(ctx) || ctx->otherTextureUnits ||
        mesaInteger(GL_ACTIVE_TEXTURE) != GL_TEXTURE0 || mesaOn(GL_COLOR_SUM) ||
        mesaOn(GL_FRAGMENT_PROGRAM_ARB)) {
        return false;
    }
    return !mesaOn(GL_LIGHTING) || mesaInteger(GL_LIGHT_MODEL_COLOR_CONTROL) == GL_SINGLE_COLOR;
}

// The texel and the colour it makes with the fragment's (p), as the library's combiner does.
const char* mesaTexturedColor(int format, int env) {
    if (format == MESA_FORMAT_ALPHA) {
        return "p.rgb";
    }
    switch (env) {
    case MESA_ENV_REPLACE:
        return "t.rgb";
    case MESA_ENV_MODULATE:
        return "t.rgb * p.rgb";
    case MESA_ENV_DECAL:
        if (format == MESA_FORMAT_RGB) {
            return "t.rgb";
        }
        if (format == MESA_FORMAT_RGBA) {
            return "t.rgb * t.a + p.rgb * (1.0 - t.a)";
        }
        return "p.rgb";
    default: // MESA_ENV_BLEND
        return "gl_TextureEnvColor[0].rgb * t.rgb + p.rgb * (1.0 - t.rgb)";
    }
}

const char* const MESA_FOG_FACTORS[] = {
    "    float f = gl_FogFragCoord * gl_FogParamsOptimizedMESA.x + gl_FogParamsOptimizedMESA.y;\n",
    "    float f = exp2(-(gl_FogFragCoord * gl_FogParamsOptimizedMESA.z));\n",
    ("    float d = gl_FogFragCoord * gl_FogParamsOptimizedMESA.w;\n"
     "    float f = exp2(-(d * d));\n"),
};

// The GLSL source of a key's program.
std::string mesaFragmentSource(MesaFragmentKey key) {
    const unsigned target = key & 3u;
    const int format = static_cast<int>(key >> 2 & 7u);
    const int env = static_cast<int>(key >> 5 & 3u);
    const unsigned fog = key >> 7 & 3u;
    std::string source = "#version 120\n";
    if (target != 0) {
        source += target == 2 ? "uniform sampler2D texture0;\n" : "uniform sampler1D texture0;\n";
    }
    source += "void main() {\n    vec4 p = gl_Color;\n    vec3 c = p.rgb;\n";
    if (target != 0) {
        source += target == 2 ? "    vec4 t = texture2DProj(texture0, gl_TexCoord[0]);\n"
                              : "    vec4 t = texture1DProj(texture0, gl_TexCoord[0]);\n";
        source += std::string("    c = ") + mesaTexturedColor(format, env) + ";\n";
    }
    if (fog != 0) {
        source += MESA_FOG_FACTORS[fog - 1];
        source += "    f = clamp(f, 0.0, 1.0);\n"
                  "    c = gl_Fog.color.rgb * (1.0 - f) + c * f;\n";
    }
    // Each component as the float store's truncation gives it, for the store's rounding.
    source += "    gl_FragColor = vec4(floor(clamp(c, 0.0, 1.0) * 255.0) / 255.0, 1.0);\n}\n";
    return source;
}

GLuint mesaBuildFragment(const MesaContext*, std::uint32_t key) {
    return mesaBuildProgram(nullptr, mesaFragmentSource(key).c_str(), nullptr);
}

} // namespace

bool mesaFragmentOperationsPlain(const MesaContext* ctx) {
    if (ctx->programsOwnProgram != 0 || mesaInteger(GL_RENDER_MODE) != GL_RENDER) {
        return false;
    }
    for (GLenum capability : {GL_BLEND, GL_COLOR_LOGIC_OP, GL_INDEX_LOGIC_OP, GL_ALPHA_TEST,
                              GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH}) {
        if (mesaOn(capability)) {
            return false;
        }
    }
    return mesaFullColorMask();
}

MesaFragmentKey mesaFragmentKey(const MesaContext* ctx) {
    const MesaVisual& visual = ctx->visual;
    if (!visual.rgbMode || visual.alphaFlag || visual.redScale != 255.0f ||
        visual.greenScale != 255.0f || visual.blueScale != 255.0f ||
        !mesaFragmentStageIsFixed(ctx)) {
        return MESA_FRAGMENT_UNCOVERED;
    }
    const int texture = mesaTextureKey();
    if (texture < 0) {
        return MESA_FRAGMENT_UNCOVERED;
    }
    int fog = 0;
    if (mesaOn(GL_FOG)) {
        fog = 1 + mesaIndexOf(MESA_FOG_MODES, static_cast<GLenum>(mesaInteger(GL_FOG_MODE)));
        if (fog == 0) {
            return MESA_FRAGMENT_UNCOVERED;
        }
    }
    return static_cast<MesaFragmentKey>(texture) | static_cast<MesaFragmentKey>(fog) << 7;
}

GLuint mesaFragmentProgramFor(MesaContext* ctx, MesaFragmentKey key) {
    return mesaProgramFor(ctx, ctx->fragment, key, ctx->fragmentInUse, mesaBuildFragment);
}
