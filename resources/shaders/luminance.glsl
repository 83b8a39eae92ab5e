const vec3 luminanceWeights = vec3(0.2125, 0.7154, 0.0721);

vec4 filterPixel(vec4 colour)
{
    return vec4(vec3(dot(colour.rgb, luminanceWeights)), colour.a);
}
