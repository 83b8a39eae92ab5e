uniform float intensity;

// Rows of the sepia matrix (column-major constructor, hence the transpose).
const mat3 sepia = transpose(mat3(0.3588, 0.7044, 0.1368,
                                  0.2990, 0.5870, 0.1140,
                                  0.2392, 0.4696, 0.0912));

vec4 filterPixel(vec4 colour)
{
    vec3 toned = sepia * colour.rgb;
    return vec4(intensity * toned + (1.0 - intensity) * colour.rgb, colour.a);
}
