#error "OpenGL is the window backends' alone (backends/gl, backends/imgui)"
