#version 330 core
// The box blur's horizontal pass drawn stretched over stretchOutputSize: each output pixel is what
// stretch.frag makes of the full-size pass's RGBA8 result. The two columns a stretch weighs are
// neighbours, so the nine-tap kernels at both share nine of their ten texels; each kernel is
// summed as boxblur.frag sums it and rounded to 8 bits as its frame would hold it.
uniform sampler2D inputImage;
uniform vec2 stretchOutputSize;
out vec4 fragColor;

ivec2 lastPixel;

vec4 stored(vec4 colour)
{
    return floor(clamp(colour, 0.0, 1.0) * 255.0 + 0.5) / 255.0;
}

// t[k] is the texel at column centre + k - 4, clamped.
vec4 kernel(vec4 t[10], int centre)
{
    vec4 near = (t[centre + 1] + t[centre + 2]) * 0.5 + (t[centre - 1] + t[centre - 2]) * 0.5;
    vec4 far = (t[centre + 3] + t[centre + 4]) * 0.5 + (t[centre - 3] + t[centre - 4]) * 0.5;
    return stored(0.111111 * t[centre] + 0.222222 * (near + far));
}

// The blurred row at columns x0 and x1 (x1 is x0 or x0 + 1), mixed by weight.
vec4 blurredRow(int row, int x0, int x1, float weight)
{
    vec4 t[10];
    for (int k = 0; k < 10; ++k)
        t[k] = texelFetch(inputImage, ivec2(clamp(x0 + k - 4, 0, lastPixel.x), row), 0);
    vec4 left = kernel(t, 4);
    vec4 right = x1 == x0 ? left : kernel(t, 5);
    return mix(left, right, weight);
}

void main()
{
    ivec2 inputSize = textureSize(inputImage, 0);
    lastPixel = inputSize - 1;
    vec2 position = gl_FragCoord.xy * (vec2(inputSize) / stretchOutputSize) - 0.5;
    vec2 base = floor(position);
    vec2 weight = position - base;
    ivec2 p0 = clamp(ivec2(base), ivec2(0), lastPixel);
    ivec2 p1 = clamp(ivec2(base) + 1, ivec2(0), lastPixel);
    vec4 top = blurredRow(p0.y, p0.x, p1.x, weight.x);
    vec4 bottom = p1.y == p0.y ? top : blurredRow(p1.y, p0.x, p1.x, weight.x);
    fragColor = mix(top, bottom, weight.y);
}
