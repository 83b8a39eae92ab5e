#version 330 core
// Stretches the input over the whole target: bilinear between pixel centres with the edge pixels
// repeated, as a linear sampler with clamped edges does, but with the four texels fetched and
// weighted by hand (fetching is far cheaper than filtered sampling in software OpenGL).
uniform sampler2D inputImage;
uniform vec2 outputSize;
out vec4 fragColor;

void main()
{
    ivec2 inputSize = textureSize(inputImage, 0);
    ivec2 lastPixel = inputSize - 1;
    vec2 position = gl_FragCoord.xy * (vec2(inputSize) / outputSize) - 0.5;
    vec2 base = floor(position);
    vec2 weight = position - base;
    ivec2 p0 = clamp(ivec2(base), ivec2(0), lastPixel);
    ivec2 p1 = clamp(ivec2(base) + 1, ivec2(0), lastPixel);
    vec4 top = mix(texelFetch(inputImage, p0, 0), texelFetch(inputImage, ivec2(p1.x, p0.y), 0), weight.x);
    vec4 bottom = mix(texelFetch(inputImage, ivec2(p0.x, p1.y), 0), texelFetch(inputImage, p1, 0), weight.x);
    fragColor = mix(top, bottom, weight.y);
}
