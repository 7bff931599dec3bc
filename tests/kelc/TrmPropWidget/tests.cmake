kelc_add_tests(kelc/TrmPropWidget GUI LIBS kelctrmcard standin)
