// The tail of a stretched own-pixel pass (see ShaderPass.h): the filter's main() is renamed
// filterMain() and reads its one input pixel at stretchTap. Each of the four texels a stretch
// weighs is filtered and rounded to 8 bits as the filter's own RGBA8 frame would hold it, then
// weighted exactly as stretch.frag weighs the texels of a filtered frame.

vec4 filteredTexel(ivec2 position)
{
    stretchTap = position;
    filterMain();
    return floor(clamp(fragColor, 0.0, 1.0) * 255.0 + 0.5) / 255.0;
}

void main()
{
    ivec2 inputSize = textureSize(inputImage, 0);
    ivec2 lastPixel = inputSize - 1;
    vec2 position = gl_FragCoord.xy * (vec2(inputSize) / stretchOutputSize) - 0.5;
    vec2 base = floor(position);
    vec2 weight = position - base;
    ivec2 p0 = clamp(ivec2(base), ivec2(0), lastPixel);
    ivec2 p1 = clamp(ivec2(base) + 1, ivec2(0), lastPixel);
    vec4 top = mix(filteredTexel(p0), filteredTexel(ivec2(p1.x, p0.y)), weight.x);
    vec4 bottom = mix(filteredTexel(ivec2(p0.x, p1.y)), filteredTexel(p1), weight.x);
    fragColor = mix(top, bottom, weight.y);
}
