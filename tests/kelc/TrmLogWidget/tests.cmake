kelc_add_tests(kelc/TrmLogWidget GUI LIBS kelctrmlog standin)
