#version 330 core
// The opening of every pipeline pass (ShaderPass puts it first): the input frame, the output, and
// how a frame stores a colour.
uniform sampler2D inputImage;
out vec4 fragColor;

// A colour as an RGBA8 frame holds it: clamped to 0..1 and rounded to 8 bits.
vec4 stored(vec4 colour)
{
    return floor(clamp(colour, 0.0, 1.0) * 255.0 + 0.5) / 255.0;
}
