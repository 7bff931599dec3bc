kelc_add_tests(kelc/OrgWidget GUI LIBS orgwidget standin)
