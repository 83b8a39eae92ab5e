#version 330 core
uniform sampler2D inputImage;
out vec4 fragColor;

const vec3 luminanceWeights = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    vec4 colour = texelFetch(inputImage, ivec2(gl_FragCoord.xy), 0);
    fragColor = vec4(vec3(dot(colour.rgb, luminanceWeights)), colour.a);
}
