// The stretch of every stretched pass: the picture drawn over stretchOutputSize, bilinear between
// pixel centres with the edge pixels repeated, as a linear sampler with clamped edges draws it.
// The texels are fetched and weighed by hand (fetching is far cheaper than filtered sampling in
// software OpenGL). What is stretched is told by stretchRow, which the program defines after this:
// the picture along one row at columns x0 and x1 (x1 is x0 or x0 + 1), mixed by weight.
uniform vec2 stretchOutputSize;

vec4 stretchRow(int row, int x0, int x1, float weight);

void main()
{
    ivec2 inputSize = textureSize(inputImage, 0);
    ivec2 lastPixel = inputSize - 1;
    vec2 position = gl_FragCoord.xy * (vec2(inputSize) / stretchOutputSize) - 0.5;
    vec2 base = floor(position);
    vec2 weight = position - base;
    ivec2 p0 = clamp(ivec2(base), ivec2(0), lastPixel);
    ivec2 p1 = clamp(ivec2(base) + 1, ivec2(0), lastPixel);
    vec4 top = stretchRow(p0.y, p0.x, p1.x, weight.x);
    vec4 bottom = p1.y == p0.y ? top : stretchRow(p1.y, p0.x, p1.x, weight.x);
    fragColor = mix(top, bottom, weight.y);
}
