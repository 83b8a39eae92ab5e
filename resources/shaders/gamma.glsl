uniform float gamma;

vec4 filterPixel(vec4 colour)
{
    return vec4(pow(colour.rgb, vec3(gamma)), colour.a);
}
