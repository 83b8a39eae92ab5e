#version 330 core
uniform sampler2D inputImage;
uniform float gamma;
out vec4 fragColor;

void main()
{
    vec4 colour = texelFetch(inputImage, ivec2(gl_FragCoord.xy), 0);
    fragColor = vec4(pow(colour.rgb, vec3(gamma)), colour.a);
}
