kelc_add_tests(kelc/ZipTypeTreeWidget GUI LIBS kelcziptree standin)
