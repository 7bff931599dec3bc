kelc_add_tests(kelc/ServerConfigWidget GUI LIBS kelcserverconfig standin)
