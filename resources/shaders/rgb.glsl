uniform float red;
uniform float green;
uniform float blue;

vec4 filterPixel(vec4 colour)
{
    return vec4(colour.r * red, colour.g * green, colour.b * blue, colour.a);
}
