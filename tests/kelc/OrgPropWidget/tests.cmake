kelc_add_tests(kelc/OrgPropWidget GUI LIBS orgpropwidget kelccomment kelctrmwidget standin)
