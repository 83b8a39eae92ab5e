// Sobel over the luminance in the red channel. The neighbours lie exactly on pixel centres, so
// they are fetched whole; coordinates are clamped by hand to repeat the edge pixels.
uniform float edgeStrength;

ivec2 centre;
ivec2 lastPixel;

float luminanceAt(int dx, int dy)
{
    return texelFetch(inputImage, clamp(centre + ivec2(dx, dy), ivec2(0), lastPixel), 0).r;
}

void main()
{
    centre = ivec2(gl_FragCoord.xy);
    lastPixel = textureSize(inputImage, 0) - 1;
    // Row 0 is the top row: dy = -1 is the row above.
    float topLeft = luminanceAt(-1, -1);
    float top = luminanceAt(0, -1);
    float topRight = luminanceAt(1, -1);
    float left = luminanceAt(-1, 0);
    float right = luminanceAt(1, 0);
    float bottomLeft = luminanceAt(-1, 1);
    float bottom = luminanceAt(0, 1);
    float bottomRight = luminanceAt(1, 1);
    float h = (topRight + 2.0 * right + bottomRight) - (topLeft + 2.0 * left + bottomLeft);
    float v = (bottomLeft + 2.0 * bottom + bottomRight) - (topLeft + 2.0 * top + topRight);
    float value = 1.0 - sqrt(h * h + v * v) * edgeStrength;
    fragColor = vec4(vec3(value), 1.0);
}
