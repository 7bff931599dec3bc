kelc_add_tests(kelc/TrmTableWidget GUI LIBS kelctrmwidget kelctrmlist kelctrmcard kelcprojectui standin)
