// placeholder: removed when the fake service arrives
