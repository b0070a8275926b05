# configure_file at build time, for a template the build itself writes (a
# translated manual): cmake -DIN=... -DOUT=... -DNAME=VALUE... -P configure_file.cmake
configure_file(${IN} ${OUT} @ONLY)
