#version 330 core
// Draws the input over the whole target, bilinear between pixel centres, edges clamped.
uniform sampler2D inputImage;
in vec2 textureCoordinate;
out vec4 fragColor;

void main()
{
    fragColor = texture(inputImage, textureCoordinate);
}
