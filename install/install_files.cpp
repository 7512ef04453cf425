// The installed files are resources of this library; nothing else lives here.
