#version 330 core
uniform sampler2D inputImage;
out vec4 fragColor;

void main()
{
    vec4 colour = texelFetch(inputImage, ivec2(gl_FragCoord.xy), 0);
    fragColor = vec4(1.0 - colour.rgb, colour.a);
}
