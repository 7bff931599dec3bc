kelc_add_tests(kelc/FileManagerWidget GUI LIBS kelcfilemanager standin)
