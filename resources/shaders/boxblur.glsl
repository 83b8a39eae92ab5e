// One pass of the 9-tap box blur along direction ((0, 1) down the rows, then (1, 0) across).
// The kernel reads bilinearly at 0, +-1.5 and +-3.5 pixels; those reads fall exactly between two
// pixels, so each is the mean of two whole texels, fetched with coordinates clamped by hand so
// that the edge pixels repeat beyond the border.
uniform vec2 direction;

ivec2 centre;
ivec2 step;
ivec2 lastPixel;

vec4 pixelAt(int offset)
{
    return texelFetch(inputImage, clamp(centre + step * offset, ivec2(0), lastPixel), 0);
}

void main()
{
    centre = ivec2(gl_FragCoord.xy);
    step = ivec2(direction);
    lastPixel = textureSize(inputImage, 0) - 1;
    vec4 near = (pixelAt(1) + pixelAt(2)) * 0.5 + (pixelAt(-1) + pixelAt(-2)) * 0.5;
    vec4 far = (pixelAt(3) + pixelAt(4)) * 0.5 + (pixelAt(-3) + pixelAt(-4)) * 0.5;
    fragColor = 0.111111 * pixelAt(0) + 0.222222 * (near + far);
}
