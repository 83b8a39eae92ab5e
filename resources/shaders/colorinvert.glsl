vec4 filterPixel(vec4 colour)
{
    return vec4(1.0 - colour.rgb, colour.a);
}
