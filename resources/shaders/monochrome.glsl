uniform vec3 color;
uniform float intensity;

const vec3 luminanceWeights = vec3(0.2125, 0.7154, 0.0721);

vec4 filterPixel(vec4 colour)
{
    float y = dot(colour.rgb, luminanceWeights);
    vec3 tinted = y < 0.5 ? 2.0 * y * color : 1.0 - 2.0 * (1.0 - y) * (1.0 - color);
    return vec4(colour.rgb + (tinted - colour.rgb) * intensity, colour.a);
}
