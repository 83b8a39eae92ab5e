#version 330 core
// One triangle that covers the whole target; texture row 0 lands on framebuffer row 0, so a
// picture keeps its orientation from pass to pass.
out vec2 textureCoordinate;

void main()
{
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    textureCoordinate = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
