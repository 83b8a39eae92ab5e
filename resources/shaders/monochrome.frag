#version 330 core
uniform sampler2D inputImage;
uniform vec3 color;
uniform float intensity;
out vec4 fragColor;

const vec3 luminanceWeights = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    vec4 colour = texelFetch(inputImage, ivec2(gl_FragCoord.xy), 0);
    float y = dot(colour.rgb, luminanceWeights);
    vec3 tinted = y < 0.5 ? 2.0 * y * color : 1.0 - 2.0 * (1.0 - y) * (1.0 - color);
    fragColor = vec4(colour.rgb + (tinted - colour.rgb) * intensity, colour.a);
}
