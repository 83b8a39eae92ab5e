#version 330 core
uniform sampler2D inputImage;
uniform float red;
uniform float green;
uniform float blue;
out vec4 fragColor;

void main()
{
    vec4 colour = texelFetch(inputImage, ivec2(gl_FragCoord.xy), 0);
    fragColor = vec4(colour.r * red, colour.g * green, colour.b * blue, colour.a);
}
