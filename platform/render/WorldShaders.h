// GLSL sources of the world pass (see GlProgram.h for what they may use).
//
// One vertex shader serves every mesh; the defines pick the variant:
//   SKINNED      the vertex is moved by up to four joints whose matrices come from the mesh's
//                baked pose texture (rows of 3 texels a joint, the 3 x 4 rows of the matrix)
//   DEPTH_ONLY   the shadow pass: only the light's clip position
//   LIT          sun, hemispheric ambient and the shadow map; otherwise the colour as it is
// Instances carry their model matrix as three rows (affine), the "_Color" of each of the four
// material slots (a vertex picks its slot's) and their pose rows.
#pragma once

namespace dv::shaders {

inline constexpr const char* kWorldVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aJoints;
layout(location = 5) in vec4 aWeights;
layout(location = 6) in vec4 iRow0;
layout(location = 7) in vec4 iRow1;
layout(location = 8) in vec4 iRow2;
layout(location = 9) in vec4 iColor0;
layout(location = 10) in vec4 iColor1;
layout(location = 11) in vec4 iColor2;
layout(location = 12) in vec4 iColor3;
layout(location = 13) in vec4 iPose; // x: pose row, y: row faded out, z: weight of that row
layout(location = 14) in float aSlot;

uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform sampler2D uPoses;

out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec3 vWorld;
out vec4 vShadowPos;

#ifdef SKINNED
mat4 PoseMatrix(float joint, float row) {
    int x = int(joint) * 3;
    int y = int(row);
    // The texels are the matrix's rows; GLSL builds matrices from columns.
    return transpose(mat4(texelFetch(uPoses, ivec2(x, y), 0), texelFetch(uPoses, ivec2(x + 1, y), 0),
                          texelFetch(uPoses, ivec2(x + 2, y), 0), vec4(0.0, 0.0, 0.0, 1.0)));
}
mat4 SkinMatrix(float row) {
    return PoseMatrix(aJoints.x, row) * aWeights.x + PoseMatrix(aJoints.y, row) * aWeights.y +
           PoseMatrix(aJoints.z, row) * aWeights.z + PoseMatrix(aJoints.w, row) * aWeights.w;
}
#endif

void main() {
    vec4 local = vec4(aPosition, 1.0);
    vec3 normal = aNormal;
#ifdef SKINNED
    mat4 skin = SkinMatrix(iPose.x);
    if (iPose.z > 0.0) {
        skin = skin * (1.0 - iPose.z) + SkinMatrix(iPose.y) * iPose.z;
    }
    local = skin * local;
    normal = mat3(skin) * normal;
#endif
    vec3 world = vec3(dot(iRow0, local), dot(iRow1, local), dot(iRow2, local));
    vec4 lightPosition = uLightViewProj * vec4(world, 1.0);
#ifdef DEPTH_ONLY
    gl_Position = lightPosition;
#else
    // The inverse transpose of rotation * scale is the matrix itself over the squared scale.
    vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
    vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
    vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
    vec3 s2 = max(vec3(dot(c0, c0), dot(c1, c1), dot(c2, c2)), vec3(1e-8));
    vec3 n = normal / s2;
    vNormal = c0 * n.x + c1 * n.y + c2 * n.z;
    int slot = int(aSlot);
    vec4 slotColor = slot == 0 ? iColor0 : slot == 1 ? iColor1 : slot == 2 ? iColor2 : iColor3;
    vColor = aColor * slotColor;
    vUv = aUv;
    vWorld = world;
    vShadowPos = lightPosition;
    gl_Position = uViewProj * vec4(world, 1.0);
#endif
}
)";

inline constexpr const char* kWorldFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec3 vWorld;
in vec4 vShadowPos;

uniform sampler2D uMainTex;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;        // 1 with a shadow map
uniform vec3 uSunDirection;  // towards the sun, unit length
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uCameraPosition;
uniform vec4 uFog;           // colour, and the distance at which it is complete

out vec4 fragColor;

#ifdef LIT
float SunVisibility(vec3 normal) {
    if (uShadows == 0) {
        return 1.0;
    }
    vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) {
        return 1.0;
    }
    // Slope-scaled bias against acne on surfaces that face away from the sun.
    float bias = 0.0015 + 0.003 * (1.0 - clamp(dot(normal, uSunDirection), 0.0, 1.0));
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float sum = 0.0;
    for (int y = -1; y <= 1; y += 2) {
        for (int x = -1; x <= 1; x += 2) {
            sum += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * texel * 0.75, p.z - bias));
        }
    }
    return sum * 0.25;
}
#endif

void main() {
    vec4 albedo = texture(uMainTex, vUv) * vColor;
    vec3 color = albedo.rgb;
#ifdef LIT
    vec3 n = normalize(vNormal);
    vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
    float sun = max(dot(n, uSunDirection), 0.0) * SunVisibility(n);
    color = albedo.rgb * (ambient + uSunColor * sun);
#endif
    float fog = clamp(length(vWorld - uCameraPosition) / uFog.w, 0.0, 1.0);
    color = mix(color, uFog.rgb, fog * fog);
    fragColor = vec4(color, albedo.a);
}
)";

inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

// Camera-facing quads for particles, and quads lying on the ground for blob shadows. Each
// instance is a centre, a size and a colour; the quad fades to nothing at its rim.
inline constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec2 aCorner; // -1 .. 1
layout(location = 1) in vec4 iCenterSize;
layout(location = 2) in vec4 iColor;

uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;

out vec2 vCorner;
out vec4 vColor;

void main() {
    vec3 world = iCenterSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (iCenterSize.w * 0.5);
    vCorner = aCorner;
    vColor = iColor;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

inline constexpr const char* kSpriteFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;

void main() {
    float r = length(vCorner);
    float falloff = 1.0 - smoothstep(0.35, 1.0, r);
    fragColor = vec4(vColor.rgb, vColor.a * falloff);
}
)";

} // namespace dv::shaders
