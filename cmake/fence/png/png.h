#error "libpng is the GL backend's alone (backends/gl)"
