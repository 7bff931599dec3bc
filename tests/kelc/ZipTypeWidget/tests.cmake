kelc_add_tests(kelc/ZipTypeWidget GUI LIBS kelczipwidgets standin)
