#version 330 core
// The full-frame triangle for drawing on screen, where framebuffer row 0 is the bottom: the
// picture's top row (texture row 0) goes to the top.
out vec2 textureCoordinate;

void main()
{
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    textureCoordinate = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
