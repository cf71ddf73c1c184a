#error "libcurl is the remote config's alone (sdk/remoteconfig)"
