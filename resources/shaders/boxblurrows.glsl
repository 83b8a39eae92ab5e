// The box blur's horizontal pass, stretched: stretchRow gives what its full-size RGBA8 result
// holds at two neighbouring columns. The nine-tap kernels at both share nine of their ten texels;
// each is summed as boxblur.glsl sums it and stored as its frame would hold it.

// t[k] is the texel at column x0 + k - 4, clamped.
vec4 kernel(vec4 t[10], int centre)
{
    vec4 near = (t[centre + 1] + t[centre + 2]) * 0.5 + (t[centre - 1] + t[centre - 2]) * 0.5;
    vec4 far = (t[centre + 3] + t[centre + 4]) * 0.5 + (t[centre - 3] + t[centre - 4]) * 0.5;
    return stored(0.111111 * t[centre] + 0.222222 * (near + far));
}

vec4 stretchRow(int row, int x0, int x1, float weight)
{
    int lastColumn = textureSize(inputImage, 0).x - 1;
    vec4 t[10];
    for (int k = 0; k < 10; ++k)
        t[k] = texelFetch(inputImage, ivec2(clamp(x0 + k - 4, 0, lastColumn), row), 0);
    vec4 left = kernel(t, 4);
    vec4 right = x1 == x0 ? left : kernel(t, 5);
    return mix(left, right, weight);
}
